// Compiled, not run: a catalogue text may not hold the final line end that its printer adds, and
// every language's text takes the message's values, no more and no fewer, of their types. Built
// once as it stands, which must compile, and once with each refusal defined, which must not.
#include "message.h"

#if defined(ENDS_IN_A_LINE_END)
inline constexpr Message<std::string> kText = {"Uma linha [%s]", "A line [%s]\n"};
#elif defined(ANOTHER_VALUE_TYPE)
inline constexpr Message<std::string> kText = {"Uma linha [%s]", "A line [%u]"};
#elif defined(A_VALUE_MORE)
inline constexpr Message<std::string> kText = {"Uma linha [%s]", "A line [%s] of %s"};
#elif defined(ONE_TEXT_OF_ANOTHER_VALUE)
inline constexpr Message<std::string> kText = AnyLanguage{"A line [%d]"};
#elif defined(A_VALUE_LESS)
inline constexpr Message<std::string> kText = {"Uma linha [%s]", "A line"};
#else
inline constexpr Message<std::string> kText = {"Uma linha [%s]", "A line [%s]"};
inline constexpr Message<std::string> kSame = AnyLanguage{"[%s]"};
#endif

int main()
{
    return kText.ending() == Ending::line ? 0 : 1;
}
