#pragma once
// Sets a component's configured fields from JSON the way a scene file would, for objects built in code.
// A reference is written "@N" and names refs[N].
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace testing_support {

class IndexedReferences final : public engine::ReferenceMap {
public:
    explicit IndexedReferences(std::vector<engine::Object*> refs) : refs_(std::move(refs)) {}
    nlohmann::json Encode(const engine::Object*) override { return nullptr; }
    engine::Object* Resolve(const nlohmann::json& j, std::string& error) override {
        if (j.is_string()) {
            const std::string& s = j.get_ref<const std::string&>();
            if (s.size() > 1 && s[0] == '@') {
                size_t i = std::stoul(s.substr(1));
                if (i < refs_.size() && refs_[i]) return refs_[i];
            }
        }
        error = "no such reference: " + j.dump();
        return nullptr;
    }

private:
    std::vector<engine::Object*> refs_;
};

/// Reads `fields` into the component; the test fails on any error or unknown field.
inline void ConfigureFields(engine::Component& c, const nlohmann::json& fields,
                            std::vector<engine::Object*> refs = {}) {
    IndexedReferences map(std::move(refs));
    engine::Archive in(fields, &map, c.TypeName());
    c.Configure(in);
    for (const std::string& e : in.Errors()) ADD_FAILURE() << e;
    for (const std::string& u : in.UnknownFields()) ADD_FAILURE() << "unknown field " << u;
}

}  // namespace testing_support
