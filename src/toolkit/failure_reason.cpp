/*
 * Keeps one reason text per thread: a new note replaces the one before, and threads do not see
 * each other's failures.
 */
#include "toolkit/failure_reason.h"

#include <utility>

namespace utaba {
namespace {

thread_local std::string g_lastReason;

}  // namespace

void NoteSystemFailure(int code) {
    g_lastReason = SystemErrorText(code);
}

void NoteFailureReason(std::string reason) {
    g_lastReason = std::move(reason);
}

const std::string& LastFailureReason() {
    return g_lastReason;
}

void ClearFailureReason() {
    g_lastReason.clear();
}

}  // namespace utaba
