// Inputs the fuzzer found, replayed in process the way the fuzz targets run pelm: start-up to
// end in a scratch folder, the end turned into a return, then one reset. Under the sanitizer
// build (make test) a leak or an overrun in any of them fails the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/startup.h"
#include "core/state.h"
#include "platform/testhooks.h"
#include "support/program_end.h"

namespace {

namespace fs = std::filesystem;

struct RegressionCase {
    const char* name;
    std::string document;
    std::string keys;
    int status;  // 3: the keys ran out, 1: quit
};

void PrintTo(const RegressionCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string text = "\xb0\xa1\xb0\xa2\xd6\xd0\xce\xc4 abc\r\n";

// Runs pelm on doc.txt in a scratch folder holding a few other files.
class RegressionFuzzFindings : public testing::TestWithParam<RegressionCase> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("pelm-regression-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        back_ = fs::current_path();
        fs::current_path(folder_);
        setenv("PELM_HOME", PELM_SHARE_DIR, 1);
        setenv("XDG_STATE_HOME", (folder_ / ".state").c_str(), 1);
    }

    void TearDown() override {
        resetViewerState();
        fs::current_path(back_);
        unsetenv("XDG_STATE_HOME");
        fs::remove_all(folder_);
    }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    int run(const std::string& keys) {
        resetViewerState();
        forceHeadless(true);
        useHeadlessKeys(keys);
        std::string program = "pelm", document = "doc.txt";
        char* argv[] = {program.data(), document.data(), nullptr};
        return statusAtEnd([&] { pelmMain(2, argv); });
    }

    fs::path folder_, back_;
};

TEST_P(RegressionFuzzFindings, EndWithNothingLeftBehind) {
    const RegressionCase& c = GetParam();
    write("doc.txt", c.document);
    write("other.txt", text);
    write("empty", "");
    EXPECT_EQ(run(c.keys), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Regression, RegressionFuzzFindings,
    testing::Values(
        // The keys ran out with the help window open: its saved picture was lost.
        RegressionCase{"EndInsideTheHelpWindow", text, " ?", 3},
        RegressionCase{"EndAfterTheHelpWindowsKey", text, " ?x", 3},
        // The keys ran out with the chooser open: its saved picture was lost.
        RegressionCase{"EndInsideTheChooser", text, " v", 3},
        RegressionCase{"EndInsideTheChooserAfterMoves", text, std::string(" v\0P\0Pd", 7), 3}),
    [](const testing::TestParamInfo<RegressionCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
