#include "syntax/fluent/parser.h"

#include "syntax/fluent/pattern_parser.h"
#include "syntax/fluent/scanner.h"

#include <fmt/format.h>

#include <utility>

namespace tarvelin::ftl {
namespace {

class ResourceParser {
public:
    ResourceParser(std::string_view source, const EntrySink& take) : in_(source), take_(take) {}

    void run() && {
        for (in_.skip_blank_lines(); !in_.at_end(); in_.skip_blank_lines()) {
            if (in_.at('#'))
                comment();
            else
                definition();
        }
        release_held_comment();
    }

private:
    /// The number of `#` signs of the comment line that starts here, or 0 when none does.
    std::size_t comment_level() const {
        std::size_t level = 0;
        while (level < 3 && in_.peek(level) == '#')
            ++level;
        Scanner after = in_.ahead(level);
        return after.at(' ') || after.at_line_end() ? level : 0;
    }

    void comment() {
        const std::size_t start = in_.offset();
        const std::size_t level = comment_level();
        if (level == 0) {
            while (in_.offset() < start + 3 && in_.take('#')) {
            }
            in_.expect(' ');
            return junk(start);
        }

        std::string text;
        while (comment_level() == level) {
            if (in_.offset() != start)
                text += '\n';
            in_.move_to(in_.offset() + level);
            in_.take(' ');
            text += in_.take_line();
        }
        release_held_comment();
        Comment result{static_cast<CommentLevel>(level), std::move(text)};
        if (level == 1) {
            held_comment_ = std::move(result);
            attachable_comment_end_ = in_.offset();
        } else {
            emit(std::move(result));
            attachable_comment_end_.reset();
        }
    }

    void definition() {
        Definition& result = fresh_definition();
        result.offset = in_.offset();
        if (!head(result))
            return junk(result.offset);

        // A broken attribute costs only itself and what follows it.
        std::optional<std::size_t> broken_attribute;
        for (in_.skip_blank_lines(); at_attribute(); in_.skip_blank_lines()) {
            const std::size_t line_start = in_.offset();
            if (!attribute(result.attributes.emplace_back())) {
                result.attributes.pop_back();
                broken_attribute = line_start;
                break;
            }
        }

        if (result.value.empty() && result.attributes.empty()) {
            if (!broken_attribute)
                in_.fail_at(fmt::format("Expected a message field for \"{}\"", result.id), result.offset);
            return junk(result.offset);
        }
        add(result);
        if (broken_attribute)
            junk(*broken_attribute);
    }

    /// Everything before the attributes.
    bool head(Definition& result) {
        result.is_term = in_.take('-');
        if (!assignment(result.id, result.value))
            return false;
        if (result.is_term && result.value.empty())
            return in_.fail_at(fmt::format("Expected a term field for \"{}\"", result.id), result.offset);
        return true;
    }

    bool at_attribute() const {
        Scanner line = in_.ahead(0);
        line.skip_spaces();
        return line.at('.');
    }

    bool attribute(Attribute& result) {
        in_.skip_spaces();
        in_.take('.');
        return assignment(result.name, result.value) && (!result.value.empty() || in_.fail("Expected a value"));
    }

    bool assignment(std::string& name, Pattern& value) {
        if (!in_.read_identifier(name))
            return false;
        in_.skip_spaces();
        return in_.expect('=') && parse_pattern(in_, value);
    }

    /// The definition to read next into. One object is filled again for each, so that a file of many definitions
    /// costs no allocation per definition for the lists of its syntax tree, whatever the sink takes from it.
    Definition& fresh_definition() {
        auto* definition = std::get_if<Definition>(&definition_);
        if (!definition)
            definition = &definition_.emplace<Definition>();
        definition->is_term = false;
        definition->id.clear();
        definition->value.clear();
        definition->attributes.clear();
        definition->comment.reset();
        definition->offset = 0;
        return *definition;
    }

    /// `definition` is the one in `definition_`.
    void add(Definition& definition) {
        if (held_comment_ && attachable_comment_end_ == definition.offset)
            definition.comment = std::move(std::exchange(held_comment_, std::nullopt)->text);
        release_held_comment();
        take_(definition_);
    }

    /// Gives up the lines from `start` to the next one that may begin an entry, for the error just recorded.
    void junk(std::size_t start) {
        in_.move_to(start);
        do
            in_.take_line();
        while (!in_.at_end() && !in_.at('#') && !in_.at('-') && !in_.at_identifier());
        release_held_comment();
        emit(Junk{std::string(in_.text_since(start)), in_.error(), in_.error_offset()});
    }

    void emit(Entry entry) { take_(entry); }

    void release_held_comment() {
        if (held_comment_)
            emit(*std::exchange(held_comment_, std::nullopt));
    }

    Scanner in_;
    const EntrySink& take_;
    /// Holds a `Definition`.
    Entry definition_;
    /// The last comment, held back while the definition that follows may still take it as its own.
    std::optional<Comment> held_comment_;
    /// Where a definition must start to take the held comment.
    std::optional<std::size_t> attachable_comment_end_;
};

} // namespace

void for_each_entry(std::string_view source, const EntrySink& take) {
    ResourceParser(source, take).run();
}

Resource parse_resource(std::string_view source) {
    Resource entries;
    for_each_entry(source, [&entries](Entry& entry) { entries.push_back(std::move(entry)); });
    return entries;
}

} // namespace tarvelin::ftl
