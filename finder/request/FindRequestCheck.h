// The rules a find request is held to before any frame is read: one place
// for norrithctl, the find dialog and the finder itself, so that each
// refuses the same request in the same words.
#pragma once

#include <string>
#include <vector>

#include "finder/request/FindRequest.h"

// The threshold as messages and boxes write it: "6", "4.5"; "inf" and "nan"
// whatever the platform's spelling.
std::string FindSigmaText(double sigma);

// "The threshold needs a number from 1 to 1000 (spreads of the noise), not "given"."
std::string SigmaRefusal(const std::string& given);

// False with a one-line `error` for a request that cannot run: no dark
// frame, a threshold out of range, two outputs on standard output, or dark
// groups and conditions of use that do not go together.
bool CheckFindRequest(const FindRequest& request, std::string& error);

// A checked request's dark groups, one for each exposure, shortest first.
std::vector<DarkGroup> DarkGroupsByExposure(const FindRequest& request);
