// What an update writes: the new image in memory, the patch, and both put in place together,
// never over one of the run's inputs and one run at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compressor_command_line.h"
#include "file_io.h"
#include "inputs.h"
#include "message.h"
#include "packing.h"
#include "image_outputs.h"
#include "patch.h"

// What the temporary files of an update are named after: "<rom>.compressor-tmp-...".
inline constexpr std::string_view kTemporaryTag = "compressor-tmp";

// What the run reads: the ROM, log.txt, the image of -a and every listed graphics file.
std::vector<std::filesystem::path> runInputs(const InsertOptions& options, const Update& update);

// No output of the run lands on one of its inputs (the ROM, log.txt, the graphics files) or on
// the other output, and each goes to a place for a file. An -s name that is another link of
// the ROM's file is refused: writing either name would change both.
Status checkOutputs(const InsertOptions& options, const Update& update);

// Patches the plan's pointers and blocks into the image in memory, growing it where a block
// reaches past its end.
void applyPlan(std::vector<uint8_t>& image, const ExtractionLog& log, const Plan& plan);

