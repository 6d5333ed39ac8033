// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The rows of kestova-scan for scripts: --raw (a heading, then one line per row, numbers as
// plain integers, LF line ends, no underline) or --json (one array of objects, the column
// names as keys, numbers as numbers). The window's Export format is written by each output's
// own code, not here.
//
// Text in --raw has tabs, carriage returns and line feeds written as "?" as the export does.
// In --json every name is a valid JSON string whatever its bytes: valid UTF-8 is written as it
// is (with '"', '\' and control characters escaped), and each byte that is not part of valid
// UTF-8 as the escape \udcXX (XX its value; Python's "surrogateescape" reads the bytes back).
//
// Call order: construct (writes the heading or "["), Row per row, then Finish. One thread.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class OutputStyle { Export, Raw, Json };

// One field: nothing (an empty field; null in JSON), a text, or a number.
using Cell = std::variant<std::monostate, std::string, uint64_t, int64_t>;

class TableOutput {
public:
    TableOutput(OutputStyle style, std::ostream& out, std::vector<std::string_view> columns);
    TableOutput(const TableOutput&) = delete;
    TableOutput& operator=(const TableOutput&) = delete;

    // One row, a cell for each column.
    void Row(const std::vector<Cell>& cells);
    void Finish();

private:
    OutputStyle m_style;
    std::ostream& m_out;
    std::vector<std::string> m_keys;  // the columns, as JSON strings for --json
    bool m_firstRow = true;
};

// Appends `bytes` as a JSON string (with its quotes), as TableOutput writes names.
void AppendJsonString(std::string& out, std::string_view bytes);
