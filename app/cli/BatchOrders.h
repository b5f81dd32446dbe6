#pragma once
// An order list as a shop's spreadsheet saves it: a header row naming the project fields as
// `set` takes them, `name` first; one order a row. Each row becomes a project record made
// from the template, or the reason it cannot, naming the row and column.
#include <string>
#include <vector>

#include "cam/Cnc.h"
#include "model/Base.h"

struct BATCH_ORDER {
  int row = 0;       // the line the row starts on (the header's is 1): the spreadsheet's row number
                     // unless a quoted cell above holds a line break
  std::string name;  // folder and file names of the order's outputs
  BASE base{};       // the project; meaningless when `error` is set
  std::string error;  // why the order cannot be made; empty when it can
};

// Reads the table. false when it cannot be an order list at all (not a table, no `name`
// column first, no order), with the reason in `error`; then no order is made. A bad cell
// fails only its order. Values are lengths in inches when `inch` is set, else millimetres;
// with ';' as separator a decimal comma is taken as a point. The block thickness is kept
// within the cutting length of `tool`, the tool the orders are milled with.
bool batch_ReadOrders(const std::string& text, const BASE& templ, const PARM& tool, bool inch,
                      std::vector<BATCH_ORDER>& orders, std::string& error);

// Empty when the text can name an order's folder and files (and is not the summary's name),
// else why not.
std::string batch_WhyBadName(const std::string& name);
