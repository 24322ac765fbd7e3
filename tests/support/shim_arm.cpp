#include "support/shim_arm.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace utaba::testing {

void ArmShim(bool on) {
#ifndef _WIN32
    using ArmFn = void (*)(int);
    // The shim's entry point, when the shim is preloaded.
    static auto arm = reinterpret_cast<ArmFn>(dlsym(RTLD_DEFAULT, "utaba_shim_arm"));
    if (arm)
        arm(on ? 1 : 0);
#else
    (void)on;
#endif
}

}  // namespace utaba::testing
