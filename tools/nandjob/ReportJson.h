// report.json: the job's machine-readable record, kept stable for scripts.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "JobResult.h"

namespace nandjob {

// {"operations": [{"name", "result", "socket_fails": [{"operation", "mask",
// "address", "detail"}]}], "error": null or {"code", "line", "file",
// "message", "last_events"}, "simulated_seconds", "partial_program_violations"}.
// Power-up and power-down appear as operations whose result is null.
nlohmann::ordered_json ReportJson(const JobResult& result);

bool WriteReportJson(const std::string& path, const JobResult& result, std::string& error);

}  // namespace nandjob
