#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The texts the parameter detail dialog shows for one function code.
struct ParameterDetail {
    std::string functionCode;
    std::string minimumText;
    std::string maximumText;
    std::string defaultText;
    std::string helpText;
};

// Steps through the Parameter table of the device database at path and returns the details of every
// row whose register address is registerAddress (table order). On a database error the result is
// empty and error receives the SQLite error text.
std::vector<ParameterDetail> ReadParameterDetails(const std::string& path, int32_t registerAddress,
                                                  std::string* error = nullptr);
