// The [Service] section of the settings file: where the search service is
// and how long to pause after each fetch, for tests and demonstrations
// against a stand-in. The program only reads it.
#pragma once

#include <filesystem>
#include <optional>

#include "harvest/run_hours.h"
#include "web/ini_file.h"
#include "web/service_settings.h"

namespace orvane {

// Host (host or host:port), CaFile (a PEM file; a relative path counts from
// `baseDir`) and PauseMs. A missing or empty value keeps the default.
ServiceSettings ReadServiceSection(const IniFile& ini, const std::filesystem::path& baseDir);

// Hours (such as 22-7): the hours of the day a run may ask the service in;
// nothing when missing or not two hours that differ.
std::optional<RunHours> ReadServiceHours(const IniFile& ini);

// ReuseDays: a refresh takes the lines of companies unchanged since a
// harvest of the same selection at most this many days old; 0 (the
// default, and any value out of 0..365) reads every company.
int ReadReuseDays(const IniFile& ini);

// Estimate: 0 starts a run of several searches without first reading every
// search's first page for the estimate; anything else (the default)
// estimates.
bool ReadEstimateFirst(const IniFile& ini);

}  // namespace orvane
