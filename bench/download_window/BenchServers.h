#pragma once
// What the download window's benchmarks share: the ports of the acquisition test servers and the median of
// their rounds.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The port `key` (e.g. "NGINX_PORT") from the servers' state folder (servers.env), 0 when absent.
inline int ServerPort(const std::string& state, const std::string& key)
{
    std::ifstream env(state + "/servers.env");
    std::string line;
    while (std::getline(env, line))
        if (line.rfind(key + "=", 0) == 0)
            return std::atoi(line.c_str() + key.size() + 1);
    return 0;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
