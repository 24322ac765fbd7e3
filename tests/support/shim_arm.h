// Starts or stops the counting of the system-call shim of tests/faults in the running program,
// so that the files a test lays out before the command are not counted. Nothing when no shim
// is loaded (or on a system without one).
#pragma once

namespace utaba::testing {

void ArmShim(bool on);

}  // namespace utaba::testing
