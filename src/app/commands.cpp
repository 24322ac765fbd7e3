#include "app/commands.h"

namespace utaba {

// The Load and Write commands arrive with the sound probe and the splice writer.
void LoadCommand(CSongData&, CDialog&) {}
void WriteCommand(CSongData&, CDialog&) {}

}  // namespace utaba
