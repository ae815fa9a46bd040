# Writes the man page with the version of this build in its title line, so the page never
# names another version than --version does. Run as cmake -DIN= -DOUT= -DVERSION= -P.
file(READ ${IN} page)
string(REGEX REPLACE "(\\.TH [^\n]*\"pelm )[^\"]*\"" "\\1${VERSION}\"" page "${page}")
file(WRITE ${OUT} "${page}")
