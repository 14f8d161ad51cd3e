// mpxset's output folder: the missing folders are made, outermost first, and a failed run removes
// again those still empty, never one that holds a file or was there before.
#include "set/output_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "support/test_support.h"

namespace mpx {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* what;
  std::string folder;               // under the scratch folder
  std::vector<std::string> made;    // what make_output_folder reports, outermost first
  std::string file_before_removal;  // written before the made folders are removed; empty: none
  std::vector<std::string> left;    // folders still there after the removal
};

const FolderCase folder_cases[] = {
    // There already: nothing made, nothing removed.
    {"existing", "old", {}, "", {"old"}},
    // Three levels under an existing folder; all removed again, the existing one stays.
    {"nested", "old/a/b/c", {"old/a", "old/a/b", "old/a/b/c"}, "", {"old"}},
    // A file went into the middle folder: it and those above it stay, the empty one goes.
    {"not empty", "old/a/b", {"old/a", "old/a/b"}, "old/a/x.wav", {"old", "old/a"}},
};

TEST(OutputFolder, MadeAndRemovedAgainWhenEmpty) {
  for (const FolderCase& c : folder_cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir scratch;
    fs::create_directory(scratch / "old");
    const std::vector<fs::path> made = make_output_folder((scratch / c.folder).string());
    std::vector<std::string> names;
    for (const fs::path& folder : made) {
      names.push_back(folder.lexically_relative(scratch.path()).generic_string());
    }
    EXPECT_EQ(names, c.made);
    EXPECT_TRUE(fs::is_directory(scratch / c.folder));
    if (!c.file_before_removal.empty()) testing::write_file(scratch / c.file_before_removal, "x");
    remove_made_folders(made);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
      if (entry.is_directory()) {
        left.push_back(entry.path().lexically_relative(scratch.path()).generic_string());
      }
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
  }
}

// A file in the way is named; nothing is made.
TEST(OutputFolder, FileInTheWayIsNamed) {
  testing::ScratchDir scratch;
  testing::write_file(scratch / "afile", "x");
  const std::string folder = (scratch / "afile" / "sub").string();
  try {
    make_output_folder(folder);
    ADD_FAILURE() << "accepted";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot create output folder '" + folder + "': '" +
                                             (scratch / "afile").string() +
                                             "' is a file, not a folder");
  }
  EXPECT_TRUE(fs::is_regular_file(scratch / "afile"));
}

}  // namespace
}  // namespace mpx
