// Whether standard error is a console (where a line may be rewritten in
// place) rather than a file or a pipe.
#pragma once

bool StandardErrorIsConsole();
