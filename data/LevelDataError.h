#pragma once

#include <stdexcept>
#include <string>

// Level data bytes that do not hold a level description: not a readable object graph, or a
// graph whose objects are not the level records. The message names the resource and the place.
class LevelDataError : public std::runtime_error {
public:
    explicit LevelDataError(const std::string& what) : std::runtime_error(what) {}
};
