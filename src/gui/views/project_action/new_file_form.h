#pragma once

#include "gui/kit/element.h"

#include <optional>
#include <string>

namespace tarvelin {

/// The file-name form that the project action modal and the window's New File dialog share. Each caller owns the
/// input and decides what the typed name means.
kit::Element render_new_file_form_body(QWidget* input, const std::string& hint,
                                       const std::optional<std::string>& error);
/// Cancel and Create, never disabled: the caller checks the name.
kit::Element render_new_file_form_footer(kit::Action on_cancel, kit::Action on_create);

} // namespace tarvelin
