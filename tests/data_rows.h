// The data rows of a tab-separated table in data/: no "#" comments, no header line.
#ifndef ATT_DATA_ROWS_H
#define ATT_DATA_ROWS_H

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> DataRows(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!header)
            rows.push_back(line);
        header = false;
    }
    return rows;
}

#endif
