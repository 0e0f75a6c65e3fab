// Median and minimum of timed samples, shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <vector>

struct Stats {
  double median = 0;
  double min = 0;
};

inline Stats stats(std::vector<double> samples) {
  Stats s;
  if (samples.empty())
    return s;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  s.min = samples.front();
  s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
  return s;
}
