#pragma once

#include "gui/model/highlighter/scanner.h"

namespace tarvelin::highlighter {

// Each of these takes one line, without its line end.
void scan_fluent_line(Scanner& line);
void scan_mf2_line(Scanner& line);
void scan_toml_line(Scanner& line);
void scan_po_line(Scanner& line);
void scan_rust_line(Scanner& line);
void scan_properties_line(Scanner& line);
void scan_yaml_line(Scanner& line);

// These take the whole text: their tokens run over line ends, or their first line is special.
void scan_json(Scanner& text);
void scan_xml(Scanner& text);
void scan_apple_strings(Scanner& text);
void scan_php(Scanner& text);
void scan_delimited(Scanner& text, char delimiter);

} // namespace tarvelin::highlighter
