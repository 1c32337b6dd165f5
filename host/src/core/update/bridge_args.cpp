/*
 * Validates the page's JSON arguments for the two update commands, producing CheckOptions or a
 * release id, or an Error that names the offending argument.
 */
#include "core/update/bridge_args.h"

namespace zelvo::core::update {

Result<CheckOptions> read_check_args(const nlohmann::ordered_json& args) {
    CheckOptions options;
    // Null args are accepted as no options at all, while any other non-object is refused.
    if (args.is_null()) return options;
    if (!args.is_object()) return Error{"invalid args for command update_check: expected an object"};
    if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
        if (!it->is_object())
            return Error{"invalid args `headers` for command update_check: expected an object"};
        for (const auto& [name, value] : it->items()) {
            if (!value.is_string())
                return Error{"invalid args `headers` for command update_check: header values must be text"};
            // A header line break would let the page forge further headers.
            auto text = value.get<std::string>();
            // A colon in a name is refused as well, since it would end the name inside the header
            // line.
            if (name.find_first_of("\r\n:") != std::string::npos ||
                text.find_first_of("\r\n") != std::string::npos)
                return Error{"invalid args `headers` for command update_check: line breaks are not allowed"};
            options.headers.emplace_back(name, std::move(text));
        }
    }
    if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
        // The accepted range is 0 to 3,600,000 ms, one hour. Checking the signed value first keeps
        // a negative number from wrapping when it is read as unsigned below.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 3'600'000)
            return Error{"invalid args `timeout` for command update_check: expected milliseconds"};
        options.timeout = std::chrono::milliseconds(it->get<std::uint64_t>());
    }
    return options;
}

Result<std::uint64_t> read_rid_arg(const nlohmann::ordered_json& args) {
    // Anything but an object holding a non-negative integer rid gets the same error, including
    // null, a missing rid or a fractional number.
    if (args.is_object())
        if (auto it = args.find("rid");
            it != args.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0)
            return it->get<std::uint64_t>();
    return Error{"invalid args `rid` for command update_download_and_install: expected an unsigned number"};
}

}  // namespace zelvo::core::update
