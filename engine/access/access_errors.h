// Error codes of rights, links and integrity rules. Each one has a row in docs/errors.md.
#pragma once

namespace engine::access::code {

inline constexpr int RightMissing = 7501;  // a non-administrator lacks the right (names object and column)

}  // namespace engine::access::code

namespace engine::links::code {

inline constexpr int LinkUnusable = 7510;      // bad alias or path, target missing, not a dictionary
inline constexpr int LinkLoginFailed = 7511;   // the link's user or password does not fit its target
inline constexpr int TooManyLinks = 7512;      // more linked dictionaries in use than can be attached

}  // namespace engine::links::code

namespace engine::integrity::code {

inline constexpr int ParentMissing = 7520;   // a child row without its parent (the rule's message)
inline constexpr int CascadeFailed = 7521;   // a cascade of the rule failed (the rule's message)
inline constexpr int ChildrenExist = 7522;   // restrict rule: the parent still has children

}  // namespace engine::integrity::code
