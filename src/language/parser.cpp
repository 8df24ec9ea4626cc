// PARSER: single-pass recursive descent from scanner tokens to stack code.
#include "language/parser.h"

namespace language {

void ParseStatement(const control::TextRange& range) { (void)range; }
void LocateError(int offset, int fileIndex) { (void)offset; (void)fileIndex; }
void CompileFunction(int& fnIndex) { fnIndex = 0; }
void CompileOnDemand() {}

}  // namespace language
