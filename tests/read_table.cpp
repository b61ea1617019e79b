// SPDX-License-Identifier: MIT
#include "read_table.h"

#include <map>
#include <sstream>

#include "mask_cases.h"

std::string read_table_dir()
{
    return std::string(MIRVANE_SOURCE_DIR) + "/tests/read";
}

bool read_pam(const bytes& pam, shown_picture* picture, std::string* why)
{
    const std::string head = "P7\n", end = "ENDHDR\n";
    const std::string text(pam.begin(), pam.end());
    const size_t body = text.find(end);
    // Both marks must be there before the header is cut out between them; a text shorter than the
    // first simply compares unequal.
    if (text.compare(0, head.size(), head) != 0 || body == std::string::npos) {
        *why = "no PAM header";
        return false;
    }
    std::map<std::string, std::string> fields;
    std::istringstream lines(text.substr(head.size(), body - head.size()));
    // Words are taken in pairs whatever the line breaks, so each header line must be one key and
    // one value; a line of one or three words would shift all that follow.
    for (std::string key, value; lines >> key >> value;) fields[key] = value;
    if (fields["DEPTH"] != "4" || fields["MAXVAL"] != "255" || fields["TUPLTYPE"] != "RGB_ALPHA") {
        *why = "not 8-bit RGB_ALPHA";
        return false;
    }
    picture->width = uint32_t(std::stoul(fields["WIDTH"]));
    picture->height = uint32_t(std::stoul(fields["HEIGHT"]));
    picture->rgba.assign(pam.begin() + long(body + end.size()), pam.end());
    // The pixels must fill the picture exactly: 9 x 3 needs 108 bytes, no fewer and no more.
    if (picture->rgba.size() != size_t(picture->width) * picture->height * 4) {
        *why = std::to_string(picture->rgba.size()) + " bytes of pixels for " + fields["WIDTH"] + " x " +
               fields["HEIGHT"];
        return false;
    }
    return true;
}

// On failure `files` keeps the rows read up to then, so only a true result makes it usable.
bool read_table(const std::string& dir, std::vector<table_file>* files, std::string* why)
{
    std::istringstream lines;
    try {
        const bytes tsv = read_file(dir + "/cases.tsv");
        lines.str(std::string(tsv.begin(), tsv.end()));
    } catch (const std::exception& e) {
        *why = e.what();
        return false;
    }
    // The columns by their names: file, sprite, a kind's each, label.
    std::string line;
    std::getline(lines, line);
    std::map<std::string, size_t> column;
    std::istringstream names(line);
    // A repeated name is not added again, which leaves fewer columns than cells, and the first row
    // is then refused by the count below.
    for (std::string name; std::getline(names, name, '\t');) column.emplace(name, column.size());
    for (const char* needed : {"file", "sprite", "label"})
        if (column.count(needed) == 0) {
            *why = std::string("cases.tsv has no column ") + needed;
            return false;
        }
    // Rows often share a picture, so each PAM is read once and copied from here.
    std::map<std::string, shown_picture> pictures;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        // getline gives no cell after a final tab, so a row whose last cell is empty counts one
        // short and is refused.
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        if (cells.size() != column.size()) {
            *why = "cases.tsv: " + std::to_string(cells.size()) + " cells in \"" + line + "\"";
            return false;
        }
        const std::string path = dir + "/" + cells[column["file"]];
        // Only neighbouring rows are joined: a file listed again after another starts a second
        // entry with the same path.
        if (files->empty() || files->back().path != path) files->push_back({path, {}});
        table_row row;
        row.sprite = uint32_t(std::stoul(cells[column["sprite"]]));
        row.label = cells[column["label"]];
        for (const host_kind kind : host_kinds) {
            // Looked up with find, since the subscript would add a missing column and upset the
            // cell count of later rows.
            const auto at = column.find(column_of(kind));
            if (at == column.end()) {
                *why = std::string("cases.tsv has no column ") + column_of(kind);
                return false;
            }
            const std::string& pam = cells[at->second];
            if (pictures.count(pam) == 0) {
                try {
                    // The entry is made before it is filled; a failure returns at once, so a
                    // half-read picture is never reused.
                    if (!read_pam(read_file(dir + "/" + pam), &pictures[pam], why)) {
                        *why = pam + ": " + *why;
                        return false;
                    }
                } catch (const std::exception& e) {
                    *why = e.what();
                    return false;
                }
            }
            row.shown[size_t(kind)] = pictures[pam];
        }
        files->back().rows.push_back(row);
    }
    return true;
}

::testing::AssertionResult shows(const shown_picture& want, uint32_t width, uint32_t height, const bytes& got)
{
    // Sizes come first because 9 x 3 and 3 x 9 have equally many bytes, which the pixel comparison
    // alone could not tell apart by length.
    if (width != want.width || height != want.height)
        return ::testing::AssertionFailure()
               << width << " x " << height << ", not " << want.width << " x " << want.height;
    std::string why;
    if (!same_rgba(want.rgba, got.data(), got.size(), &why)) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}
