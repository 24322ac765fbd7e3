// Runs one command of the fault sweep on the real core, in a folder laid out beforehand, and
// prints the messages that the user saw, one a line: "<number>\t<text>". Under the system-call
// shim (LD_PRELOAD) the shim counts and fails calls only while the command itself runs. A line
// break inside a message is printed as "\n".
//
//     utaba_fault_driver SCENARIO FOLDER [--lay | --lay-only | --before-only]
//
// --lay writes the scenario's files into FOLDER first (--lay-only does only that);
// --before-only does what the user did before the command and stops there. Exit status 0 when the
// command ran to its end (whatever it showed), 2 for a usage error, 3 when the scripted host met a
// question it was not given an answer for.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "faults/card_scenarios.h"
#include "support/shim_arm.h"

int main(int argc, char** argv) {
    using namespace utaba::faults;
    using utaba::testing::ArmShim;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCENARIO FOLDER [--lay | --lay-only | --before-only]\n",
                     argv[0]);
        return 2;
    }
    const Scenario* scenario = FindScenario(argv[1]);
    if (!scenario) {
        std::fprintf(stderr, "%s: no scenario %s\n", argv[0], argv[1]);
        return 2;
    }
    const Layout at{argv[2]};
    const std::string option = argc > 3 ? argv[3] : "";
    if (option == "--lay" || option == "--lay-only")
        scenario->lay(at);
    if (option == "--lay-only")
        return 0;
    try {
        ProgramFolder scene(at);
        scenario->before(scene);
        if (option == "--before-only")
            return 0;
        if (scene.host)
            scene.host->script().ClearRecord();
        ArmShim(true);
        scenario->command(scene);
        ArmShim(false);
        for (const auto& m : scene.Messages()) {
            std::string text = m.text;
            for (size_t at; (at = text.find('\n')) != std::string::npos;)
                text.replace(at, 1, "\\n");
            std::printf("%d\t%s\n", m.textId, text.c_str());
        }
    } catch (const std::logic_error& e) {
        ArmShim(false);
        std::printf("unexpected: %s\n", e.what());
        return 3;
    }
    return 0;
}
