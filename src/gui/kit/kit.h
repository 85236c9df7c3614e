#pragma once

// What nearly every view needs. Lists, inputs, overlays and editors have headers of their own.

#include "gui/kit/blocks.h"
#include "gui/kit/controls.h"
#include "gui/kit/element.h"
#include "gui/kit/menu.h"
#include "gui/kit/view.h"
