#pragma once

#include "gui/kit/code_editor.h"
#include "gui/model/highlighter/language.h"

namespace tarvelin {

/// What a code editor needs to colour a language: `editor->set_highlighter(highlighter_for(language))`.
kit::Highlighter highlighter_for(TarvelinLanguage language);

} // namespace tarvelin
