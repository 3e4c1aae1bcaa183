/*
 * Turns the source of a computation's values into a sentence for documents, with one fixed text
 * per case and the island's name and group filled in.
 */
#include "velmaro/engine/ValueSourceNote.h"

namespace velmaro::engine {

std::string valueSourceNote(const SiteOutput& output, bool onNearestPoint)
{
    switch (output.source) {
    case ValueSource::Grid:
        // The flag matters for grid values only; the other cases ignore it.
        return onNearestPoint
                   ? "Reticolo di riferimento (NTC 2008, Allegato B): il sito coincide con il "
                     "nodo più vicino, valgono i suoi valori"
                   : "Reticolo di riferimento (NTC 2008, Allegato B): media dei quattro nodi più "
                     "vicini pesata con l'inverso delle distanze";
    case ValueSource::Region:
        return "Valori fissi della regione Sardegna (NTC 2008, Allegato B)";
    case ValueSource::Island:
        return "Valori costanti per l'isola (NTC 2008, Allegato B, Tabella 2): " + output.island
               + ", gruppo " + output.islandGroup;
    // Leads to the empty text below.
    case ValueSource::None:
        break;
    }
    return {};
}

} // namespace velmaro::engine
