// Compiled, not run: an option table that names an option twice, or whose prefix row would take
// a later row's arguments, does not compile; the same table without the fault does.
#include <optional>
#include <string>

#include "options.h"

struct Settings {
    bool quiet = false;
    std::optional<std::string> palette;
};

inline constexpr auto kOptions = bindOptions<Settings>({
#if defined(PREFIX_FIRST)
    {{"-p", 1, AnyLanguage{"[-p X]"}, true}, setText<Settings, &Settings::palette>},
    {{"-pq", 0, AnyLanguage{"[-pq]"}, false}, setFlag<Settings, &Settings::quiet>},
#elif defined(NAMED_TWICE)
    {{"-q", 0, AnyLanguage{"[-q]"}, false}, setFlag<Settings, &Settings::quiet>},
    {{"-q", 1, AnyLanguage{"[-q X]"}, false}, setText<Settings, &Settings::palette>},
#else
    {{"-pq", 0, AnyLanguage{"[-pq]"}, false}, setFlag<Settings, &Settings::quiet>},
    {{"-p", 1, AnyLanguage{"[-p X]"}, true}, setText<Settings, &Settings::palette>},
#endif
});

int main()
{
    return kOptions.options.size() == 2 ? 0 : 1;
}
