# The spine's additions: keep the hosts out of the game library.
#
# The game library's glob of platform/host/*.cpp recurses into the host folders; the
# hosts belong to their own libraries only (the Qt host cannot even compile without Qt).
get_target_property(_spine_game_sources sorvane_game SOURCES)
list(FILTER _spine_game_sources EXCLUDE REGEX "/platform/host/(qt|sdl|headless)/")
set_target_properties(sorvane_game PROPERTIES SOURCES "${_spine_game_sources}")
