"""What both accessibility tests do first: take the game's path and insist on their tools."""
import os
import shutil
import sys


def game_with_tools(test, tools):
    """Takes the game's path off the command line; a missing tool skips the test (exit 77),
    or fails it where every tool should have been installed (SELVARN_REQUIRE_TOOLS)."""
    game = os.path.abspath(sys.argv.pop(1))
    for tool in tools:
        if shutil.which(tool) is None:
            print("%s: %s is not installed" % (test, tool))
            sys.exit(1 if os.environ.get("SELVARN_REQUIRE_TOOLS") else 77)
    return game
