// The one way both programs put a finished file in place: whole or not at all. Each row is a
// target and what must be there afterwards; the folder must hold nothing else, no temporary
// file left behind.
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mpx {
namespace {

// Windows refuses to move a file onto a folder as access denied.
#ifdef _WIN32
constexpr int folder_in_the_way = EACCES;
#else
constexpr int folder_in_the_way = EISDIR;
#endif

// The names in `folder`, sorted.
std::string names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + ";";
  return joined;
}

TEST(ReplaceFile, LeavesTheOldOrTheWholeNewFileAndNoTemporary) {
  struct Case {
    const char* what;
    const char* target;     // within the scratch folder
    bool target_is_folder;  // a folder stands where the file would go
    bool written;           // the new contents are expected in place
    int reason;             // the errno expected when not written
    const char* names;      // what the scratch folder holds afterwards
  };
  const Case cases[] = {
      // A file of that name is replaced by the new contents.
      {"replaces an earlier file", "page.html", false, true, 0, "page.html;"},
      // A new name is made.
      {"makes a new file", "new.svg", false, true, 0, "new.svg;page.html;"},
      // A folder in the way: nothing replaced, the temporary file removed again.
      {"a folder in the way", "taken", true, false, folder_in_the_way, "page.html;taken;"},
      // A folder that does not exist: nothing made anywhere.
      {"no such folder", "missing/page.html", false, false, ENOENT, "page.html;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScratchDir scratch;
    testing::write_file(scratch / "page.html", "earlier");
    const std::filesystem::path target = scratch / c.target;
    if (c.target_is_folder) std::filesystem::create_directory(target);
    const ReplaceOutcome outcome = replace_with_contents(target, "new contents", ".test-");
    EXPECT_EQ(outcome.done, c.written);
    if (c.written) {
      EXPECT_EQ(testing::read_file(target), "new contents");
    } else {
      EXPECT_EQ(outcome.reason, c.reason);
      EXPECT_EQ(testing::read_file(scratch / "page.html"), "earlier");
    }
    EXPECT_EQ(names_in(scratch.path()), c.names);
  }
}

TEST(ReplaceFile, MoveKeepsBothFilesWhenItFails) {
  const testing::ScratchDir scratch;
  testing::write_file(scratch / "part", "whole");
  std::filesystem::create_directory(scratch / "folder");
  EXPECT_NE(move_replacing(scratch / "part", scratch / "folder"), 0);
  EXPECT_EQ(testing::read_file(scratch / "part"), "whole");
  EXPECT_EQ(move_replacing(scratch / "part", scratch / "final"), 0);
  EXPECT_EQ(testing::read_file(scratch / "final"), "whole");
  EXPECT_FALSE(std::filesystem::exists(scratch / "part"));
}

}  // namespace
}  // namespace mpx
