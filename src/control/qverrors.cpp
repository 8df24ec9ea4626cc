// QVERRORS: ErrorFlag and the execution, table and syntax message tables.
#include "control/qverrors.h"

#include "console/user.h"

namespace control {

// Reports execution, table and syntax errors in the transcript and records in one shared flag that
// a statement has failed. ExecutionError, TableError and SynErrorAt return at once when the flag
// is already set, so the first error is the one written and those that follow from it stay silent.
// Each kind has its own message table, searched by code, with a fallback text for a code that is
// not listed. Syntax errors also store the place of the token, which the message writer then reads
// back. The main loop clears the flag before each top-level statement.
bool ErrorFlag = false;

namespace {

// One row of a message table. Rows are found by their code and not by their position, so gaps in
// the numbering do no harm and a new row can go anywhere.
struct Message {
  int code;
  const char* text;
  // When true, the token is written straight after the text with nothing in between, so the text
  // has to bring its own blank: code 62 with the token foo reads "Unrecognized identifier: foo".
  bool addsToken;
};

// Texts exactly as the system writes them, blanks included.
constexpr Message SynMessages[] = {
    {1, "Too much nesting of .m files", false},
    {2, "\")\" expected", true},
    {3, " Expression too complicated", false},
    {4, "\" (\" expected", true},
    {5, "Quoted character string expected", false},
    {6, "String extends past end of line", false},
    {7, "\")\" expected: ", true},
    {8, "Illegal character in number", false},
    {9, "Illegal character after \".\": ", true},
    {10, "Illegal character: ", true},
    {11, "Too much nesting", false},
    {13, "Unexpected end of file", false},
    {14, "Number too long", false},
    {15, "Bad number", false},
    {16, "WARNING: file/function name clash", false},
    {17, "WARNING: Built-in function redefined:  ", true},
    {21, "Codetable overflow", false}, {22, "Codetable overflow", false},
    {23, "Codetable overflow", false}, {24, "Codetable overflow", false},
    {25, "Codetable overflow", false}, {26, "Codetable overflow", false},
    {27, "Codetable overflow", false}, {28, "Codetable overflow", false},
    {29, "Codetable overflow", false},
    {31, "bad number of inputs to the  built-in function", false},
    {32, "bad number of inputs to the  built-in function", false},
    {33, "bad number of outputs for the  built-in function", false},
    {41, " Write \"F([a b ...])\" not \"F(a,b,...)\"", false},
    {42, " Write \"F([a b ...])\" not \"F(a,b,...)\"", false},
    {43, " Write \"F([a b ...])\" not \"F(a,b,...)\"", false},
    {61, "Too many inputs to a user-defined function", false},
    {62, "Unrecognized identifier: ", true},
    {63, "Incomplete expression", false},
    {64, "An expression must not start with this symbol: ", true},
    {65, "Unknown variable: ", true},
    {66, "User function where variable should appear: ", true},
    {67, "Built-in function where variable should appear: ", true},
    {68, "Variable expected", true},
    {69, "Too many inputs to the user-defined function", false},
    {70, "Too outputs for a function", false},
    {71, "Too many inputs to this user-defined function", true},
    {72, "Too many outputs for this user-defined function", true},
    {73, "Unrecognized identifier: ", true},
    {74, "Variable where function should appear: ", true},
    {75, "function identifier expected: ", true},
    {76, "Variable should appear after \"FOR\"", true},
    {77, "\"FOR\"  without \"END\"", false},
    {78, "\"WHILE without \"END\"", false},
    {79, "\"ELSEIF\" after\"ELSE\"", false},
    {80, "\"END\" expected in IF statement", false},
    {81, " Can only RETURN from a function", false},
    {82, " BREAK only in FOR or WHILE loop", false},
    {85, "To many output parameters", false},
    {86, "Output parameters must be distinct", true},
    {87, "User function by this name already exists: ", true},
    {88, "Variable with this name already exists: ", true},
    {89, "Function name should not be a output parameter: ", true},
    {90, "Too many input parameters", false},
    {91, "Function name should not be an input parameter: ", true},
    {92, "Input parameters must be distinct: ", false},
    {93, "Cannot redefine built-in function: ", true},
    // The "expected" messages of Expect: always followed by
    // " expected: not " and the token text.
    {101, "Operator, comma, or semicolon", false},
    {102, "\")\"", false}, {104, "\")\"", false}, {106, "\")\"", false},
    {111, "\")\"", false}, {138, "\")\"", false},
    {103, "\",\"", false}, {105, "\",\"", false}, {109, "\",\"", false}, {137, "\",\"", false},
    {107, "\"]\"", false}, {132, "\"]\"", false},
    {108, " (' string ') ", false},
    {110, "\"}\"", false},
    {112, "\"=\"", false}, {115, "\"=\"", false}, {117, "\"=\"", false},
    {133, "\"=\"", false}, {135, "\"=\"", false},
    {113, " \"[\" ", false},
    {114, " \"]\" ", false},
    {116, "\"FOR\" ", false},
    {118, "\"END\" after \"FOR\"", false},
    {119, "\"WHILE\"", false},
    {120, "\"END\" after \"WHILE\"", false},
    {121, "\"IF\"", false},
    {122, "\"RETURN\"", false},
    {123, "\"BREAK\"", false},
    {124, "\"FORMAT\"", false},
    {125, "\"DISP\"", false},
    {126, "( ' string ' )", false},
    {127, "End_of_text", false}, {142, "End_of_text", false},
    {131, "\";\"", false},
    {134, "Identifier", false}, {136, "Identifier", false},
    {141, "\"FUNCTION\"", false},
};

// The last field has no effect in this table, since ExecutionMessage passes on the text alone.
constexpr Message ExecutionMessages[] = {
    {1, "Subscript out of range", false},
    {2, "Complex number not a subscript", false},
    {3, "Subscript way too big", false},
    {4, "Subscript should be >= 1", false},
    {6, "Can't make a matrix this big", false},
    {7, "Out of memory", false},
    {11, "Matrices should be same size", false},
    {12, "Matrix too big for this operation", false},
    {13, "Non-empty matrix required here", false},
    {21, "Overflow in multiplication", false},
    {22, "Division by zero", false},
    {23, "Overflow in division", false},
    {24, "Input for exp to large", false},
    {25, "Log of 0.0?", false},
    {26, "Overflow in log", false},
    {27, "Overflow in sin", false},
    {28, "Overflow in cos", false},
    {29, "Overflow in asin", false},
    {30, "Overflow in acos", false},
    {41, "Stack overflow", false},
    {42, "Too many calls", false},
    {43, "Too many FOR loops", false},
    {44, "(:,*) Incompatible sizes", false},
    {45, "(*) Incompatible sizes", false},
    {46, "(*,:) Incompatible sizes", false},
    {47, "(*,*) Incompatible sizes", false},
    {48, "User break in interpreter", false},
    {49, "To many local variables.", false},
    {51, "User break while printing matrix", false},
    {52, "Bad number for INPUT", false},
    {53, "User break at pause", false},
    {61, "Integer size for Identity matrix required", false},
    {62, "Size of matrix should be a pair of integers", false},
    {63, "Size of matrix should be a pair of integers", false},
    {64, "Range to large", false},
    {65, "Range to large", false},
    {67, "Incompatible number of columns for catenation", false},
    {68, "Incompatible number of rows for catenation", false},
    {71, "Incompatible sizes for multiplication", false},
    {72, "Square matrix required for matrix exponential", false},
    {73, "To big for matrix exponential", false},
    {74, "Exponent must be an integer", false},
    {75, "Square matrix required to take power", false},
    {76, "Incompatible sizes for commutator", false},
    {77, "Division by scalar only!", false},
    {81, "Vanishing determinant", false},
    {82, "Vanishing determinant", false},
    {83, "Square matrix required for this operation", false},
    {86, "30 iterates exceeded while computing eigenvalues", false},
    {87, "User break while computing eigenvalues", false},
    {88, "\" eig(A)\" legal only if A is square", false},
    {89, "\" [V D]=eig(A)\" legal only if A is square", false},
    {91, "30 iterates exceeded while computing singular values", false},
    {92, "User break while computing singular values", false},
};

// The headers for these use angle brackets, as do those for load and DOS errors, so it takes the
// text to tell the families apart: load error 12 is also headed 32.
constexpr Message TableMessages[] = {
    {32, "Table overflow (too many variables)", false},
    {33, "Table overflow (too many user-defined functions)", false},
    {34, "Table overflow (too many open .m files)", false},
    {35, "Trouble loading .m file", false},
};

// Taking the table by reference lets the compiler deduce N, so tables of different lengths can be
// searched without passing a count.
template <std::size_t N>
const Message* Find(const Message (&table)[N], int code) {
  // A plain scan from the top, because the codes are not sorted: among the syntax messages 138
  // stands before 103, which a binary search could miss.
  for (const Message& m : table)
    if (m.code == code) return &m;
  // Null means the code is not listed; callers test for it and put in their own fallback text.
  return nullptr;
}

// The token text of ErrorPlace: at most 8 characters, ending at a NUL.
void WriteToken() {
  // Room for eight characters and the closing NUL; a longer token shows only its start, so
  // determinant appears as determin.
  char t[9];
  int i = 0;
  for (; i < 8 && ErrorPlace.text[i] != 0; ++i) t[i] = ErrorPlace.text[i];
  t[i] = 0;
  console::WriteS(t);
}

}  // namespace

// The result points to a string literal, so it stays valid and must not be freed. An unlisted
// code, such as 5, gives the fallback and not null.
const char* ExecutionMessage(int code) {
  const Message* m = Find(ExecutionMessages, code);
  return m ? m->text : "Unknown Execution Error (should not happen).";
}

const char* TableMessage(int code) {
  const Message* m = Find(TableMessages, code);
  return m ? m->text : "Unknown Table Error";
}

const char* SynMessage(int code, bool* addsToken) {
  const Message* m = Find(SynMessages, code);
  // A caller that wants only the text may pass null for addsToken. For an unlisted code the test
  // on m comes first, so m is not read when null and false is stored.
  if (addsToken != nullptr) *addsToken = m != nullptr && m->addsToken;
  return m ? m->text : "Unknown SynError (should not happen).";
}

void ExecutionError(int code) {
  // Errors raised while a failed statement winds down would otherwise bury the message that names
  // the cause.
  if (ErrorFlag) return;
  console::StartErrorHeader("[", code, "]");
  console::WriteS(ExecutionMessage(code));
  console::WriteL();
  // The call before ended the message line; this one leaves an empty line below it.
  console::WriteL();
  ErrorFlag = true;
}

// Unlike ExecutionError, this leaves the message line open. ReportSyntaxError ends such a line
// before it reports a place in a .m file, so code that writes after a table error must allow for
// it.
void TableError(int code) {
  if (ErrorFlag) return;
  console::StartErrorHeader("<", code, ">");
  console::WriteS(TableMessage(code));
  ErrorFlag = true;
}

// Takes the token from ErrorPlace, which must therefore already hold the place of this error. It
// neither tests nor sets ErrorFlag; SynErrorAt does both.
void WriteSynErrorMessage(int code) {
  bool addsToken = false;
  const char* text = SynMessage(code, &addsToken);
  console::StartErrorHeader("{", code, "}");
  console::WriteS(text);
  if (addsToken) WriteToken();
  // The texts in this range name only the thing expected, and the rest of the phrase is added
  // here: code 131 met at the token x reads ";" expected: not x. Their addsToken is false, as
  // otherwise the token would appear twice.
  if (code >= 101 && code <= 150) {
    console::WriteS(" expected: not ");
    WriteToken();
  }
  console::WriteL();
}

// With report false the error is still recorded in ErrorFlag and ErrorPlace, but nothing is
// written to the transcript.
void SynErrorAt(const TokenPlace& place, int code, bool report) {
  if (ErrorFlag) return;
  ErrorFlag = true;
  // Has to come before the message is written, since WriteToken reads the token from here.
  // ReportExecutionError also relies on the stored place to print the line and column of an error
  // it has located.
  ErrorPlace = place;
  if (report) WriteSynErrorMessage(code);
}

}  // namespace control
