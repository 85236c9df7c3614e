#pragma once

#include "core/emitters/target_output.h"
#include "core/model/format_records.h"

// The writers behind `compile_target` are declared beside their formats' records.
