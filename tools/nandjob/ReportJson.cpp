/*
 * Builds the JSON report from a finished JobResult and writes it as indented text. ReportJson only
 * converts, so the document can be had without a file; WriteReportJson turns it into text and
 * hands that to WriteOutputFile. The ordered JSON type keeps the keys in the order they are listed
 * here.
 */
#include "ReportJson.h"

#include "OutputFile.h"

namespace nandjob {

nlohmann::ordered_json ReportJson(const JobResult& result) {
    nlohmann::ordered_json operations = nlohmann::ordered_json::array();
    for (const OperationRecord& op : result.operations) {
        // Starting from an explicit array makes an operation without reports show [] instead of
        // null.
        nlohmann::ordered_json fails = nlohmann::ordered_json::array();
        for (const SocketFailRecord& fail : op.socketFails)
            fails.push_back({{"operation", fail.operation},
                             {"mask", fail.mask},
                             {"address", fail.address},
                             {"detail", fail.detail}});
        // The result key is present in every entry and stays null when the operation has no code,
        // so that 0 remains a real result.
        nlohmann::ordered_json entry = {{"name", op.name}, {"result", nullptr}, {"socket_fails", fails}};
        if (op.hasResult) entry["result"] = op.result;
        operations.push_back(entry);
    }
    nlohmann::ordered_json error = nullptr;
    if (result.hasError)
        error = {{"code", result.error.code},
                 {"line", result.error.line},
                 {"file", result.error.file},
                 {"message", result.error.message},
                 {"last_events", result.error.eventsBefore}};
    return {{"operations", operations},
            {"error", error},
            {"simulated_seconds", result.simulatedSeconds},
            {"partial_program_violations", result.partialProgramViolations}};
}

// With the library's default strict handling, a byte that is not UTF-8 would make dump throw.
bool WriteReportJson(const std::string& path, const JobResult& result, std::string& error) {
    // The module's texts are bytes, not necessarily UTF-8: replace what is not.
    const std::string text =
        ReportJson(result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    return WriteOutputFile(path, [&](std::ostream& out) { out << text; }, error);
}

}  // namespace nandjob
