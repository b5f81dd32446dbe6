#pragma once
// Binary STL output of triangle meshes in placed (world) coordinates.
//
// Several meshes into one file:   StlBinary_Init(name); StlBinary_Add(m) ...; StlBinary_Term();
// One mesh into one file:         SaveAsStlBinary(name, m);
//
// Files are written under a temporary name in the target folder and renamed when complete,
// so a failed export never leaves a partial file behind (nor spoils an older file).
#include <cstdint>
#include <string>

class CTriangleMesh;

// Identification text in header bytes 3..24.
inline constexpr char kStlIdentification[] = "VORN Base prebench STL";
static_assert(sizeof(kStlIdentification) - 1 == 22, "22 characters");
inline constexpr int kStlHeaderSize = 80;
inline constexpr int kStlFacetSize = 50;

// Fills the 80-byte header: "STL", the identification text, byte 54 = 1, zeros elsewhere.
void StlBinary_Header(unsigned char header[kStlHeaderSize]);

// Starts a file (a previous unfinished one is abandoned). True = the file cannot be created.
bool StlBinary_Init(const std::string& fileName);
// Appends one facet per face; an absent mesh adds nothing. True = no file is open or a
// write failed (the file is then dropped at StlBinary_Term).
bool StlBinary_Add(const CTriangleMesh* mesh);
inline bool StlBinary_Add(const CTriangleMesh& mesh) { return StlBinary_Add(&mesh); }
// The same, naming the mesh in the progress text by `label` when it has no name of its own.
bool StlBinary_Add(const CTriangleMesh* mesh, const std::string& label);
// Writes the facet count and puts the file in place. True = something failed; the target
// file is then left as it was before StlBinary_Init.
bool StlBinary_Term();
// Drops the file being written (for a caller that stops half-way).
void StlBinary_Abandon();
// Why the last file could not be created or completed ("cannot write 'NAME': reason").
const std::string& StlBinary_LastError();
// Number of facets added since StlBinary_Init.
uint32_t StlBinary_Count();

// Writes a complete file for one mesh. True = failed (nothing is left behind).
bool SaveAsStlBinary(const std::string& fileName, const CTriangleMesh* mesh);
inline bool SaveAsStlBinary(const std::string& fileName, const CTriangleMesh& mesh) {
  return SaveAsStlBinary(fileName, &mesh);
}
