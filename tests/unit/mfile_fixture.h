// A temporary directory of .m files on the search path, for the tests of
// file look-up, loading and script statements.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "env/qvdos.h"
#include "scanner_fixture.h"

namespace qvtest {

class MFiles : public FrontEnd {
 protected:
  std::string dir;
  void SetUp() override {
    FrontEnd::SetUp();
    char tmpl[] = "/tmp/qvmfilesXXXXXX";
    char* d = ::mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
    env::SearchPath = dir.c_str();
  }
  void TearDown() override {
    FrontEnd::TearDown();
    env::SearchPath = "";
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  void Write(const std::string& name, const std::string& text, const std::string& in = "") {
    std::string d = in.empty() ? dir : in;
    std::ofstream f(d + "/" + name, std::ios::binary);
    f << text;
  }
};

}  // namespace qvtest
