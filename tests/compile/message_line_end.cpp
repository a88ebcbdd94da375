// Compiled, not run: a catalogue text may not hold the final line end that its printer adds.
// Built once as it stands, which must compile, and once with ENDS_IN_A_LINE_END, which must not.
#include "message.h"

#ifdef ENDS_IN_A_LINE_END
inline constexpr Message<std::string> kText = "Uma linha [%s]\n";
#else
inline constexpr Message<std::string> kText = "Uma linha [%s]";
#endif

int main()
{
    return kText.ending() == Ending::line ? 0 : 1;
}
