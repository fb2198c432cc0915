// The option list as an interface reads it after "uci", and "setoption" as it
// shows in the next list.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

const char UCI_ELO_PREFIX[] = "option name UCI_Elo type spin min 750 max ";

// Counts the CPUs in this test process's own affinity mask (pid 0 is the caller) and caps the
// count at 24, so 8 CPUs give 8 and 32 give 24; the Threads line expects this number as both its
// max and its default.
int expected_thread_maximum() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    return std::min(CPU_COUNT(&set), 24);
}

// Builds the whole "uci" answer in listing order: the three thread lines only for a multi-threaded
// program, then the common options, then the UCI_Elo placeholder, then the UCI options, and last
// the about line that names the engine.
std::vector<std::string> expected_options(bool multi_threaded, const std::string& engine_name) {
    std::vector<std::string> lines;
    if (multi_threaded) {
        int n = expected_thread_maximum();
        lines.push_back("option name Threads type spin min 1 max " + std::to_string(n) + " default " + std::to_string(n));
        lines.push_back("option name CPU Usage type spin min 1 max 100 default 100");
        lines.push_back("option name Busy Threads type check default true");
    }
    const char* common[] = {
        "option name OwnBook type check default false",
        "option name Book Learning type check default true",
        "option name Book Mode type combo default Tournament var Wild var Surprise var Dynamic var Tournament",
        "option name Book Positions type combo default 0 var 0",
        "option name Book Status type combo default NO BOOK FOUND var NO BOOK FOUND",
        "option name Use Tablebases type combo var Often var Normally var Rarely var Never default Normally",
        "option name Swindle Opponent type check default true",
        "option name NalimovCache type spin min 1 max 1024 default 32",
        "option name NalimovPath type string default ",
        "option name Hash type spin min 1 max 2048 default 128",
        "option name Clear Hash type button",
        "option name Retain Hash type check default true",
        "option name Position Learning type check default true",
        "option name Optimistic Search type check default true",
        "option name Combinations type check default true",
        "option name Morvax Draw Value type spin min -100 max 100 default 0",
        "option name Search Selectivity type spin min 0 max 7 default 7",
        "option name Playing Style type combo default Active var Active var Aggressive var Solid",
        "option name Hyper-Modern Play type check default true",
        "option name GUI Time Lag type check default false",
        "option name AutoSave PGN type check default false",
    };
    // Appending keeps the array's order, which PrintsEveryOptionInOrder checks line by line.
    lines.insert(lines.end(), std::begin(common), std::end(common));
    // The range depends on the machine: checked on its own below.
    lines.push_back(UCI_ELO_PREFIX);
    const char* uci[] = {
        "option name UCI_LimitStrength type check default false",
        "option name UCI_AnalyseMode type check default false",
        "option name UCI_SearchMoves type check default true",
        "option name UCI_ShowCurrLine type check default false",
        "option name UCI_Chess960 type check default false",
        "option name MultiPV type spin min 1 max 127 default 1",
        "option name Ponder type check default true",
    };
    lines.insert(lines.end(), std::begin(uci), std::end(uci));
    // The about text is the only line that depends on the engine's name, so one list serves both
    // programs.
    lines.push_back("option name UCI_EngineAbout type string default " + engine_name +
                    ", a UCI chess engine by the MORVAX developers");
    return lines;
}

// One engine under test: where its binary is, the name its about line must carry, and whether the
// three thread lines are expected.
struct Program {
    const char* path;
    const char* engine_name;
    bool multi_threaded;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.engine_name; }

// The first program is the only one that lists the thread options; the suite's names "vudu" and
// "sp" follow from this flag.
const Program PROGRAMS[] = {
    {MORVAX_VUDU_PATH, "Vevi MORVAX 14 KELM", true},
    {MORVAX_SP_PATH, "MORVAX 14 KELM", false},
};

class OptionList : public ::testing::TestWithParam<Program> {
protected:
    // Starts a fresh engine and reads the two lines it prints before any command, allowing 10 s
    // for the first. AutoSavePgnIsOffAsListed calls this again; replacing the unique_ptr ends the
    // previous EngineProcess.
    void SetUp() override {
        engine_ = std::make_unique<EngineProcess>(GetParam().path);
        ASSERT_TRUE(engine_->read_line(10000));
        ASSERT_TRUE(engine_->read_line());
    }
    // The option lines of one "uci" answer.
    std::vector<std::string> options() {
        // Each call sends a new "uci", so every call returns the list as it stands after the
        // settings sent so far.
        engine_->send("uci");
        auto lines = engine_->read_until("uciok");
        EXPECT_GE(lines.size(), 3u);
        if (lines.size() < 3) return {};
        // Skips the two lines before the options and drops the last line, the one read_until
        // stopped on; an answer of 6 lines gives the 3 option lines in between. A shorter answer
        // records a failure and returns an empty list.
        return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
    }
    std::unique_ptr<EngineProcess> engine_;
};

TEST_P(OptionList, PrintsEveryOptionInOrder) {
    auto printed = options();
    auto expected = expected_options(GetParam().multi_threaded, GetParam().engine_name);
    // The sizes are checked first so that printed[i] never reads past the end.
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The UCI_Elo line matches on its prefix alone; its max and default are checked in
        // UciEloStaysInTheCalibratedRange.
        if (expected[i] == UCI_ELO_PREFIX)
            EXPECT_EQ(printed[i].rfind(UCI_ELO_PREFIX, 0), 0u) << printed[i];
        else
            EXPECT_EQ(printed[i], expected[i]) << "line " << i;
    }
}

// The calibrated rating range: "UCI_Elo" inside it is taken, outside it is
// ignored without a word.
TEST_P(OptionList, UciEloStaysInTheCalibratedRange) {
    auto elo_line = [&] {
        for (const std::string& line : options())
            if (line.rfind(UCI_ELO_PREFIX, 0) == 0) return line;
        return std::string();
    };
    std::string line = elo_line();
    int low = 0, high = 0, value = 0;
    // All three numbers must be read, otherwise low, high and value keep their zeros and the
    // checks that follow would mean nothing.
    ASSERT_EQ(std::sscanf(line.c_str(), "option name UCI_Elo type spin min %d max %d default %d", &low, &high, &value), 3)
        << line;
    EXPECT_LE(low, value);
    EXPECT_LE(value, high);
    EXPECT_LE(high, 3500);
    // 2290 is the expected default only when the range reaches it; otherwise the default only has
    // to lie within the range.
    if (high >= 2290) {
        EXPECT_EQ(value, 2290);
    }
    // The min and max text must not change when the value is set; only the default part may.
    std::string range = "min " + std::to_string(low) + " max " + std::to_string(high) + " default ";
    struct Case {
        int set;
        int shown;
    };
    // The order of the cases matters. low is taken; low-1 and high+1 are ignored, so low still
    // shows; then high is taken. With a range of 750 to 2800, for example, sending 749 or 2801
    // still shows 750.
    const Case cases[] = {{low, low}, {low - 1, low}, {high + 1, low}, {high, high}};
    for (const Case& c : cases) {
        engine_->send("setoption name UCI_Elo value " + std::to_string(c.set));
        EXPECT_EQ(elo_line(), "option name UCI_Elo type spin " + range + std::to_string(c.shown)) << c.set;
    }
    // Playing with the limited strength must still answer a timed search within 10 s, and the
    // engine must then quit with status 0.
    engine_->send("setoption name UCI_LimitStrength value true");
    engine_->send("position startpos");
    engine_->send("go movetime 200");
    EXPECT_TRUE(engine_->read_until_prefix("bestmove ", 10000));
    engine_->send("quit");
    EXPECT_EQ(engine_->wait_exit(), 0);
}

// Every line must read under the UCI grammar: "option name <id> type <t>" and
// the fields that type needs.
TEST_P(OptionList, LinesFollowTheUciGrammar) {
    for (const std::string& line : options()) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        ASSERT_EQ(word, "option") << line;
        words >> word;
        ASSERT_EQ(word, "name") << line;
        std::string name, type;
        while (words >> word && word != "type") name += (name.empty() ? "" : " ") + word;
        ASSERT_FALSE(name.empty()) << line;
        ASSERT_TRUE(words >> type) << line;
        std::string rest;
        // getline keeps the space before the fields, which is why the comparisons below start with
        // a space.
        std::getline(words, rest);
        // Padding both sides with spaces matches whole words only, so "variant" would not count as
        // "var".
        auto has = [&](const char* field) { return (" " + rest + " ").find(std::string(" ") + field + " ") != std::string::npos; };
        if (type == "check") {
            EXPECT_TRUE(rest == " default true" || rest == " default false") << line;
        } else if (type == "spin") {
            int low = 0, high = 0, value = 0;
            std::istringstream fields(rest);
            std::string a, b, c;
            // A spin line must hold exactly the order min, max, default, each followed by an
            // integer.
            ASSERT_TRUE(fields >> a >> low >> b >> high >> c >> value) << line;
            EXPECT_EQ(a + b + c, "minmaxdefault") << line;
            EXPECT_LE(low, value) << line;
            EXPECT_LE(value, high) << line;
        } else if (type == "combo") {
            EXPECT_TRUE(has("default") && has("var")) << line;
        } else if (type == "string") {
            EXPECT_EQ(rest.rfind(" default", 0), 0u) << line;
        } else {
            // Any type not handled above must be a button, and a button carries no fields.
            EXPECT_EQ(type, "button") << line;
            EXPECT_EQ(rest, "") << line;
        }
    }
}

// Each value set shows in the next list in the units it was set in, and a
// "bench" hands every setting back as it found it.
TEST_P(OptionList, SetOptionShowsInTheNextListAndBenchKeepsIt) {
    // This list is thrown away; the settings are sent only after a first "uci".
    options();
    struct Case {
        const char* setoption;
        const char* shown;  // the option's line in the next list
    };
    // All the settings are sent before a single list is read, so each line must show the last
    // value that was taken. NalimovCache 512 arrives after 7 and is not taken, so 7 is expected.
    // "hash value 0" uses a lowercase name and a value below the minimum, and Hash stays at 64.
    // Tablebase Depth has no line of its own and shows through Use Tablebases.
    const Case cases[] = {
        {"setoption name Hash value 64", "option name Hash type spin min 1 max 2048 default 64"},
        {"setoption name MultiPV value 3", "option name MultiPV type spin min 1 max 127 default 3"},
        {"setoption name Playing Style value Solid",
         "option name Playing Style type combo default Solid var Active var Aggressive var Solid"},
        {"setoption name Book Mode value Wild",
         "option name Book Mode type combo default Wild var Wild var Surprise var Dynamic var Tournament"},
        // Level 1 shows as "Never" although tablebases stay on.
        {"setoption name Tablebase Depth value 1",
         "option name Use Tablebases type combo var Often var Normally var Rarely var Never default Never"},
        {"setoption name Retain Hash value false", "option name Retain Hash type check default false"},
        {"setoption name Search Selectivity value 3", "option name Search Selectivity type spin min 0 max 7 default 3"},
        {"setoption name OwnBook value false", "option name OwnBook type check default false"},
        {"setoption name Morvax Draw Value value 50", "option name Morvax Draw Value type spin min -100 max 100 default 50"},
        {"setoption name NalimovCache value 7", "option name NalimovCache type spin min 1 max 1024 default 7"},
        {"setoption name NalimovCache value 512", "option name NalimovCache type spin min 1 max 1024 default 7"},
        {"setoption name hash value 0", "option name Hash type spin min 1 max 2048 default 64"},
    };
    for (const Case& c : cases) engine_->send(c.setoption);
    auto before = options();
    for (const Case& c : cases) {
        std::string shown = c.shown;
        // Takes the text up to and including the space before " type", such as "option name Hash
        // ", so that the option's line can be found whatever its value.
        std::string start = shown.substr(0, shown.find(" type ") + 1);
        auto line = std::find_if(before.begin(), before.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        // A missing line is compared as an empty string, which makes the failure show the expected
        // text.
        EXPECT_EQ(line == before.end() ? std::string() : *line, shown) << c.setoption;
    }

    // A one-position FEN file in the engine's folder. The bench must print its "average depth="
    // line, and afterwards the option list must match the list from before it exactly.
    write_file(engine_->folder().file("one.fen"), "8/8/8/4k3/8/8/2PK4/8 w - - 0 1\n");
    engine_->send("bench one.fen 0");
    EXPECT_TRUE(engine_->read_until_prefix("average depth=", 10000));
    EXPECT_EQ(options(), before);
    engine_->send("quit");
    EXPECT_EQ(engine_->wait_exit(), 0);
}

// The default a check shows is what the engine does when the option is never
// sent: a client sends only the options that differ from it. AutoSave PGN
// is listed as off, and a game played without it is saved nowhere; the same
// game with it set is saved.
TEST_P(OptionList, AutoSavePgnIsOffAsListed) {
    // Counts the games by their "[Event " tags in every .pgn file anywhere under the folder, so a
    // save in any subfolder is counted too.
    auto games_saved = [](const std::string& folder) {
        int games = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".pgn") continue;
            std::string text = read_file(entry.path().string());
            for (size_t at = text.find("[Event "); at != std::string::npos; at = text.find("[Event ", at + 1)) ++games;
        }
        return games;
    };
    // The first round never sends the option and expects no saved game; the second round sets it
    // to true and expects exactly one. Both rounds first check that the option is listed as off.
    for (bool set : {false, true}) {
        auto lines = options();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "option name AutoSave PGN type check default false"), lines.end());
        if (set) engine_->send("setoption name AutoSave PGN value true");
        engine_->send("position startpos moves e2e4 e7e5 g1f3");
        engine_->send("go depth 3");
        EXPECT_TRUE(engine_->read_until_prefix("bestmove ", 10000));
        engine_->send("ucinewgame");
        engine_->send("quit");
        EXPECT_EQ(engine_->wait_exit(), 0);
        EXPECT_EQ(games_saved(engine_->folder().path()), set ? 1 : 0) << (set ? "set to true" : "never sent");
        // Starts a fresh engine for the second round, since the first one has just quit.
        if (!set) SetUp();
    }
}

// Each instance is named by its thread flag alone, which is enough for the two programs in
// PROGRAMS.
INSTANTIATE_TEST_SUITE_P(Programs, OptionList, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return info.param.multi_threaded ? "vudu" : "sp";
                         });

}  // namespace
