#!/bin/sh
# Schema check of one document: xmlchk.sh <schema> <document>
# The report goes to valid.txt in the current directory; its first line says
# "<document> validates" when the document passes.
if [ "$#" -ne 2 ]; then
    echo "usage: xmlchk.sh schema document" > valid.txt
    exit 2
fi
schema=$1
doc=$2
# A name starting with "-" must not be read as an option.
case $schema in -*) schema=./$schema ;; esac
case $doc in -*) doc=./$doc ;; esac
exec xmllint --noout --nonet --schema "$schema" "$doc" > valid.txt 2>&1
