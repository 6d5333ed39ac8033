// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/TableOutput.h"

#include <cstdio>

#include "engine/ExportFormat.h"

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // Lead bytes 0x80 to 0xC1 and 0xF5 upwards give 0: the former are continuation bytes or could
    // start nothing but an overlong form, the latter would pass U+10FFFF. `text` must not be
    // empty, since its first byte is read unchecked.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // A sequence cut off by the end of the text counts as invalid. This test must come before the
    // loop, which would otherwise read past the end.
    if (length == 0 || length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) > 0x9F) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) > 0x8F) return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned value)
{
    // Six characters and the terminating zero fit, as every caller passes a value of at most
    // 0xFFFF.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    out += escape;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            AppendEscape(out, 0xDC00 + c);
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            AppendEscape(out, c);
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    out += '"';
}

TableOutput::TableOutput(OutputStyle style, std::ostream& out,
                         std::vector<std::string_view> columns)
    : m_style(style), m_out(out)
{
    std::string heading;
    for (std::string_view column : columns) {
        if (m_style == OutputStyle::Json) {
            m_keys.emplace_back();
            // The keys are escaped and quoted once here, so that Row can copy them as they are.
            AppendJsonString(m_keys.back(), column);
            continue;
        }
        if (!heading.empty()) heading += '\t';
        heading += column;
    }
    m_out << (m_style == OutputStyle::Json ? std::string("[") : heading + '\n');
}

void TableOutput::Row(const std::vector<Cell>& cells)
{
    const bool json = m_style == OutputStyle::Json;
    // The separator goes before an object and not after it, because Row cannot know whether
    // another row follows; JSON allows no comma after the last one.
    std::string line = json ? std::string(m_firstRow ? "\n{" : ",\n{") : std::string();
    m_firstRow = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += json ? "," : "\t";
        if (json && i < m_keys.size()) line += m_keys[i] + ':';
        const Cell& cell = cells[i];
        if (const auto* text = std::get_if<std::string>(&cell)) {
            if (json)
                AppendJsonString(line, *text);
            else
                line += ExportText(*text);
        } else if (const auto* number = std::get_if<uint64_t>(&cell)) {
            line += std::to_string(*number);
        } else if (const auto* signedNumber = std::get_if<int64_t>(&cell)) {
            line += std::to_string(*signedNumber);
        } else if (json) {
            // In --raw an empty cell adds nothing, but its tab is already written, so later fields
            // stay in their columns.
            line += "null";
        }
    }
    m_out << line << (json ? "}" : "\n");
}

void TableOutput::Finish()
{
    // Without rows the "]" directly follows the constructor's "[", giving "[]", still a valid
    // document.
    if (m_style == OutputStyle::Json) m_out << (m_firstRow ? "]\n" : "\n]\n");
}
