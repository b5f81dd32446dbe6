#pragma once
// Milling parameters. The record's memory image is the tool file (.CNC): packed,
// little-endian, 63,273 bytes, written and read in one block. Tool files are exchanged as
// whole records, so the fields this program never uses are carried along byte for byte
// (named uOFFSET after their byte offset).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little, "the tool file is little-endian");

#pragma pack(push, 1)
struct PARM {
  char cncId[4];         // "CNC", compared case-insensitively
  char fileVersion[80];  // identification text (CNC_FILE_VERSION)
  char fileName[256];    // path of the tool file last loaded or saved
  int32_t u340;
  double u344[3];
  double u368[3];
  uint8_t u392[48];
  double u440[12];
  char toolType;  // 'E' flat, 'R' ball, 'K' tapered flat, 'V' tapered ball, ...
  char u537;
  double toolRadius;
  double toolTopRadius;  // tapered tools: radius at the top of the taper
  double u554;
  double u562;
  double taperHeight;  // tapered tools: height of toolTopRadius above the tip
  double u578;
  double u586;
  double u594;
  double u602;
  double materialLeft;  // stock to leave; negative cuts deeper
  double u618[3];
  double stepAlong;  // derived: max(stepAlongBase, materialLeft * 0.5, 0.01)
  double stepOver;
  double u658[6];
  bool dataReduction;
  double kappaMaxAngle;   // derived on every calculation
  double kappaMaxLength;  // derived
  double kappaFitLength;  // derived
  uint8_t u731[4];
  double u735[2];
  double plungeFeed;  // mm/min
  double u759[7];
  double maxFeed;  // mm/min
  double minFeed;  // mm/min
  double u831;
  double spindleSpeed;  // rpm, a whole number
  int32_t u847;
  uint8_t u851[13];
  char u864[12];
  double addToRadius;  // dialog only
  double u884;
  uint8_t u892;
  double u893;
  double safetyHeight;
  uint8_t u909[2];
  double u911[2];
  uint8_t u927[2];
  double u929;
  int32_t offsetSide;  // 0 inside, 1 on, 2 outside the contour (dialog only)
  bool gouge;          // dialog only
  double u942;
  double gougeHeight;  // dialog only
  double gougeHalfX;   // dialog only
  double gougeHalfY;   // dialog only
  double u974;
  uint8_t u982[2];
  uint8_t u984[2];
  char headerText[32000];
  char tailText[10000];
  char rotateText[10000];
  double u52986[14];
  double toolLength;     // Lt
  double cuttingLength;  // Lc
  double u53114;
  uint8_t u53122[7];
  double u53129;
  uint8_t u53137[2];
  uint8_t u53139;
  uint8_t u53140;
  bool rawstockBox;  // dialog only: box (1) or cylinder (0)
  double u53142;
  double u53150[6];
  double stepAlongBase;  // requested step along, before the material-left rule
  uint8_t u53206;
  double addToX;  // dialog only
  double addToY;  // dialog only
  uint8_t u53223[2];
  double u53225;
  uint8_t u53233;
  double u53234;
  uint8_t u53242;
  double u53243;
  uint8_t u53251;
  int32_t u53252;
  double stepDown;  // step down while cutting the outer diameter
  uint8_t u53264;
  double u53265;
  uint8_t tail[10000];
};
#pragma pack(pop)

static_assert(sizeof(PARM) == 63273, "PARM is a file image");
static_assert(offsetof(PARM, toolType) == 536);
static_assert(offsetof(PARM, headerText) == 986);
static_assert(offsetof(PARM, stepDown) == 53256);

// "\n" + 37-character identification line + "\n" (39 characters).
extern const char* const CNC_FILE_VERSION;
inline constexpr const char* CNC_DEFAULT_FILENAME = "Default values - Not Saved";
inline constexpr size_t CNC_RECORD_SIZE = sizeof(PARM);

// The milling parameters with their operations; no data beyond PARM, so a Cnc goes wherever
// a PARM& is expected.
struct Cnc : PARM {
  // Zero-filled, then the defaults.
  Cnc();

  // Writes every default (both tables and the three texts); bytes without a default stay.
  void Default();
  // Sets fileName to path, then writes the record (atomically). true = failed.
  bool SaveCncParmAs(const std::string& path);
  // true = failed; the record then holds the defaults and *why (when given) says what is
  // wrong with the file. A file of another version shows the "Not compatible tool
  // definition file" box.
  bool LoadCncParm(const std::string& path, std::string* why = nullptr);
  // div_GetAppFolderFileName(".CNC").
  static std::string DefaultFileName();
  // Refused while the default tool file is held back as unusable (div_HoldFile).
  bool SaveCncParmAsDefault();
  // Loads the default tool file, else the defaults. Returns an empty string when the file
  // was loaded or is missing; when it is unusable, the message for the user (the file is
  // then held back from the writers and no box is shown).
  std::string LoadCncParmDefaults();
};
static_assert(sizeof(Cnc) == sizeof(PARM));

extern Cnc cnc;        // the record in use
extern Cnc cncBackup;  // copy taken when the milling setup dialog opens
