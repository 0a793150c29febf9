#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tv {

class Engine;

// Scenes by name. A scene is a function that creates its objects in scene order.
class SceneCatalog {
public:
    using Builder = std::function<void(Engine&)>;
    void add(std::string name, Builder b) { scenes_[std::move(name)] = std::move(b); }
    const Builder* find(std::string_view name) const {
        auto it = scenes_.find(name);
        return it == scenes_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Builder, std::less<>>& all() const { return scenes_; }

private:
    std::map<std::string, Builder, std::less<>> scenes_;
};

}  // namespace tv
