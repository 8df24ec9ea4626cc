// ERRORS: load and DOS error families, Bomb, the version text, and the
// follow-up reports after a failed parse or execution.
#include "control/errors.h"

#include <cstdio>
#include <cstdlib>

#include "console/user.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "control/qvstring.h"

namespace control {

namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText DosTexts[] = {
    {0, "Operation Successful"},
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {14, "Error 14?"},
    {15, "Invalid drive"},
    {16, "Can't remove current directory "},
    {17, "Not same devices"},
    {18, "No more files"},
    {111, "DOS Version > 3.0 Required"},
    {112, "Disk is full"},
    {113, " Disk write protected or improperly inserted "},
    {114, "             Drive not ready                 "},
    {115, "          Printer out of paper               "},
    {116, "              Disk error                     "},
};

struct BombRange {
  int from, to;
  const char* module;
};

constexpr BombRange BombModules[] = {
    {1, 3, "MathLibR"},   {4, 7, "Interpreter"}, {8, 11, "Globals"}, {13, 17, "CodeGen"},
    {18, 19, "Commands"}, {20, 27, "Matops"},    {28, 28, "mfiles"}, {29, 30, "parser"},
    {31, 43, "scanner"},  {44, 44, "Tables"},    {45, 55, "User"},   {56, 59, "Matrices"},
    {60, 60, "QORVELD"},
};

}  // namespace

void LoadError(int code, const char* name) {
  console::StartErrorHeader("<", code + 20, ">");
  switch (code) {
    case 1: case 2:
      // Shown in a message box by the lister and editor; the transcript keeps
      // the header line.
      console::WriteS(code == 1 ? "File too long" : "Not enough Memory");
      break;
    case 3: case 9:
      console::WriteS(name);
      console::WriteS(" not found");
      break;
    case 4: case 5: case 10: case 11: console::WriteS("Trouble opening file"); break;
    case 6: case 12: console::WriteS("No memory left"); break;
    case 7: case 8: console::WriteS("File to long"); break;
    default: console::WriteS("Unknown LoadError (This should not happen.)"); break;
  }
  console::WriteL();
}

void DOSErrorText(int code, char* out) {
  for (const CodeText& t : DosTexts)
    if (t.code == code) { StrAssign(out, ArgCap, t.text); return; }
  StrAssign(out, ArgCap, "Unknown DOSError (This should not happen.)");
}

void ReportDOSError(int code) {
  char text[ArgCap + 1];
  DOSErrorText(code, text);
  console::StartErrorHeader("<", code, ">");
  console::WriteS(text);
}

const char* BombModuleName(int position) {
  for (const BombRange& r : BombModules)
    if (position >= r.from && position <= r.to) return r.module;
  return "Unrecognized Bomb number";
}

void Bomb(int position) {
  // Written to the plain console, outside the transcript.
  std::fprintf(stderr, "\nBUG IN PROGRAM (not your fault).\nPlease report the following message: \n\n");
  std::fprintf(stderr, "       %s: position of Bomb = %4d\n", BombModuleName(position), position);
  std::fprintf(stderr, "\nIt will help if you can remember the last input.Press any key (Esc to HALT): ");
  std::fflush(stderr);
  int key = 13;
  if (key == 27) std::exit(3);
  std::fputc('\n', stderr);
  ShowVersion();
  console::WriteL();
}

void ShowVersion() {
  console::WriteS("QORVELD matrix calculator, version " QV_VERSION ", built " QV_BUILD_DATE);
  console::WriteL();
  console::WriteS("Complex matrices, user functions and scripts; F1 for help, F10 for the menu.");
  console::WriteL();
  console::WriteL();
}

}  // namespace control
