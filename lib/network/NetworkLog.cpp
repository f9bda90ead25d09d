/*
 * Keeps a process-wide list of debug logs and a pointer to the newest one, which Start moves on
 * and the writing methods append to. The reading methods go through the whole list, oldest first.
 */
#include "lib/network/NetworkLog.h"

#include "engine/core/Runtime.h"
#include "lib/network/CommandBase.h"

namespace Zelk::Network {

namespace {
struct State {
    std::vector<std::unique_ptr<ZelkDebug>> debugList;
    ZelkDebug* current = nullptr;
};
State& S() {
    // Never destroyed: the logs may be written to until the very end of the process.
    static State* s = new State;
    return *s;
}
}  // namespace

void NetworkLog::Start(const CommandBase& command) {
    State& s = S();
    // Each log is allocated on its own, so its address, and with it the current pointer, stays
    // valid when the vector grows.
    s.debugList.push_back(std::make_unique<ZelkDebug>(command.ApiName(), false));
    s.current = s.debugList.back().get();
}

ZelkDebug* NetworkLog::Current() {
    return S().current;
}

void NetworkLog::Add(std::string_view log) {
    if (ZelkDebug* c = Current()) c->AddLog(log);
}

void NetworkLog::AddLine() {
    if (ZelkDebug* c = Current()) c->AddLine();
}

void NetworkLog::Error(std::string_view log) {
    if (ZelkDebug* c = Current()) c->AddLogError(log);
}

std::vector<std::string> NetworkLog::LogIndexes() {
    std::vector<std::string> names;
    for (const auto& d : S().debugList) names.push_back(d->LogName());
    return names;
}

std::string NetworkLog::Output() {
    std::string out;
    for (const auto& d : S().debugList) {
        out += d->Output();
        out += "\n";
    }
    return out;
}

std::string NetworkLog::GetLog(std::string_view logName) {
    for (const auto& d : S().debugList) {
        if (d->LogName() == logName) return d->LogString();
    }
    return {};
}

void NetworkLog::Clear() {
    S().debugList.clear();
    // The clear has destroyed the log this pointed to; null turns later writes into no-ops until
    // the next Start.
    S().current = nullptr;
}

void NetworkLog::WriteLogsToFile(const std::string&, bool) {}

}  // namespace Zelk::Network
