// The palette reader on any bytes, in memory: what it reads is colours (and every row of them
// that a depth has is the distinct entries conversor writes), or it reads nothing.
#include <set>

#include "palette.h"
#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<std::vector<Rgb>> colours = paletteFromBytes({data, size});
    if (!colours) return 0;
    if (colours->empty()) __builtin_trap();
    for (const unsigned depth : {2u, 4u, 8u}) {
        const PaletteChoice choice{"p", *colours, 0};
        const Result<std::vector<Rgb>> row = rowColours(choice, depth);
        if (!row.ok()) {
            if (colours->size() >= (size_t{1} << depth)) __builtin_trap();
            continue;
        }
        if (row->size() != (size_t{1} << depth)) __builtin_trap();
        if (std::set<Rgb>(row->begin(), row->end()).size() != row->size()) __builtin_trap();
        for (size_t i = 0; i < row->size(); ++i)
            if (gameColourOf((*row)[i]) != gameColourOf((*colours)[i])) __builtin_trap();
    }
    return 0;
}
