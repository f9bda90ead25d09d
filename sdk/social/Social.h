#pragma once
#include <functional>

namespace Sdk::Social {

// Stand-in of the social SDK: records its initialization and the app-activation report.
// Main thread only.
void Initialize(std::function<void()> onCompleted);
void ReportAppActivation();

bool IsInitialized();
int ActivationReportCount();
void ResetForTests();

}  // namespace Sdk::Social
