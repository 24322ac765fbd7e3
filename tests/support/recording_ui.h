// A CommandUi that records what a command told the person, and answers from a script: the
// story of a command as a test reads it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_ui.h"

namespace utaba::testing {

class RecordingUi : public CommandUi {
  public:
    using CommandUi::Say;
    void Say(const UiMessage& message) override { said.push_back(message); }
    std::optional<SpliceAnswer> AskWhereToSplice(SpliceQuestion question, int32_t,
                                                 int32_t) override {
        asked.push_back(question);
        if (answers.empty())
            return std::nullopt;
        const SpliceAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<int32_t> ChooseRecognitionNumber(int32_t initial) override {
        offered.push_back(initial);
        return number;
    }
    void Warn(const UiMessage& warning) override { warnings.push_back(warning); }
    // Tells `work` its progress; once `stopAt` of the bytes are done (when set), the person
    // asks to stop.
    void RunWithProgress(const std::string& text, const ProgressStep& work) override {
        progress.push_back(text);
        work([this](uint64_t done, uint64_t total) {
            reports.emplace_back(done, total);
            return !(stopAt && total > 0 && static_cast<double>(done) >= *stopAt * total);
        });
    }

    // The numbers of the messages, in order.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const UiMessage& m : said)
            ids.push_back(m.id);
        return ids;
    }

    // The script.
    std::deque<SpliceAnswer> answers;  // none left: a question has no answer
    std::optional<int32_t> number;     // the picker's choice; none: cancelled
    std::optional<double> stopAt;      // the share of a long step after which it is stopped

    // The record.
    std::vector<UiMessage> said;
    std::vector<SpliceQuestion> asked;
    std::vector<int32_t> offered;
    std::vector<UiMessage> warnings;
    std::vector<std::string> progress;
    std::vector<std::pair<uint64_t, uint64_t>> reports;  // what long steps told: done, total
};

}  // namespace utaba::testing
