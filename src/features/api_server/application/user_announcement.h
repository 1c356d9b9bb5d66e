#pragma once

#include <QCoroTask>

namespace orvanta {

// Tells the practice server of the user this session holds (InitUserUseCase with the current
// id): after the server search has found the server, and again when another user takes the
// place of the one held. Never fails: a failure (no user id, the server refuses) is logged as
// "Error initializing user after server configuration".
QCoro::Task<> announceCurrentUser();

} // namespace orvanta
